#pragma once

#include <time.h>

#include <cstdint>
#include <string>

// Packed DOS dates and times: date = (year - 1980) << 9 | month << 5 | day,
// time = hours << 11 | minutes << 5 | seconds / 2, in local time.
struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The packed local date and time of a moment, clamped to 1980-01-01 00:00:00 ...
// 2107-12-31 23:59:58.
DosDateTime PackDosDateTime(time_t moment);

// The moment a packed local date and time stands for.
time_t UnpackDosDateTime(uint16_t date, uint16_t time);

// A moment as "YYYY-MM-DD HH:MM:SS" in local time, to the second and not clamped: what
// tells apart times that pack alike.
std::string LocalTimeText(int64_t moment);
