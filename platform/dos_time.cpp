/*
 * Converts between host moments and packed DOS dates and times in local time, and formats moments
 * for display. PackDosDateTime clamps to the range the packed fields hold. UnpackDosDateTime
 * reverses it through mktime, and LocalTimeText shows the exact second.
 */
#include "platform/dos_time.h"

#include <cstdio>

DosDateTime PackDosDateTime(time_t moment) {
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr) {
    // When localtime_r fails, a fixed packed value is returned, chosen only by the sign of the
    // moment.
    return moment < 0 ? DosDateTime{0x21, 0} : DosDateTime{0xFF9F, 0xBF7D};
  }
  int year = local.tm_year + 1900;
  if (year < 1980) return {(0 << 9) | (1 << 5) | 1, 0};
  if (year > 2107) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
  DosDateTime packed;
  packed.date =
      static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  packed.time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return packed;
}

time_t UnpackDosDateTime(uint16_t date, uint16_t time) {
  struct tm local = {};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  // tm_year counts from 1900, hence the added 80. Setting tm_isdst to -1 leaves daylight saving
  // for mktime to decide.
  local.tm_isdst = -1;
  return mktime(&local);
}

std::string LocalTimeText(int64_t moment) {
  const time_t when = static_cast<time_t>(moment);
  struct tm local;
  char text[64];
  if (localtime_r(&when, &local) == nullptr) {
    std::snprintf(text, sizeof text, "@%lld", static_cast<long long>(moment));
  } else {
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
  }
  return text;
}
