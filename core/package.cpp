/*
 * A readiness word holding anything other than kReady is a fatal error.
 */
#include "core/package.h"

#include "core/errors.h"

void Package::MCheckReadyV() const {
  if (ready_ != kReady) FatalError("Package not ready!\n");
}
