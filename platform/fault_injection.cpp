/*
 * Keeps one failure plan per PlatformCall in a process-wide table; ScopedFault fills and clears
 * its entry, and InjectedFault counts calls against it. active_plans lets InjectedFault return at
 * once while no guard lives.
 */
#include "platform/fault_injection.h"

namespace {
struct FaultPlan {
  bool active = false;
  int error = 0;
  int nth = 0;
  bool always = false;
  int seen = 0;
};

constexpr int kCalls = static_cast<int>(PlatformCall::kTrash) + 1;
FaultPlan plans[kCalls];
int active_plans = 0;
}  // namespace

ScopedFault::ScopedFault(PlatformCall call, int error, int nth, bool always) : call_(call) {
  FaultPlan& plan = plans[static_cast<int>(call)];
  if (!plan.active) ++active_plans;
  // nth below 1 counts as 1; the seen count restarts at 0.
  plan = FaultPlan{true, error, nth < 1 ? 1 : nth, always, 0};
}

ScopedFault::~ScopedFault() {
  FaultPlan& plan = plans[static_cast<int>(call_)];
  if (plan.active) --active_plans;
  plan = FaultPlan{};
}

int ScopedFault::calls() const {
  return plans[static_cast<int>(call_)].seen;
}

int InjectedFault(PlatformCall call) {
  if (active_plans == 0) return 0;
  FaultPlan& plan = plans[static_cast<int>(call)];
  if (!plan.active) return 0;
  int n = ++plan.seen;
  if (n == plan.nth || (plan.always && n > plan.nth)) return plan.error;
  return 0;
}
