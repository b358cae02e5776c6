#pragma once

#include <cstdint>

// Base of the program-wide singletons. The readiness word holds 23456 while the
// package is built, so a package used before its construction or after its
// destruction is caught.
class Package {
 public:
  static constexpr std::int16_t kReady = 23456;

  Package() : ready_(kReady) {}
  ~Package() { ready_ = 0; }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Fatal "Package not ready!\n" unless the package is built.
  void MCheckReadyV() const;
  bool IsReady() const { return ready_ == kReady; }

 private:
  volatile std::int16_t ready_;
};
