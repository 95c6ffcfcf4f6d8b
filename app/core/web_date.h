// The bracketed date and time of a web access log line ("[12/31/2008 11:05:09 PM] host").
#pragma once
#include "runtime/time/dates.h"

// Reads "[n/n/n h:m:s marker]" by the web date format (0-3 month/day/year, 4-5 day/month/year,
// 6-7 year/month/day, others leave the date 0) and the web time format (0 twelve-hour with the
// marker "PM", 1 twenty-four-hour, others leave the time 0). Two-digit years 0-80 are 2000-2080,
// 81-99 are 1981-1999; a year above 2050 (or below 0) gives null. Missing numbers are 0. The date is
// normalised (an overflowing day rolls over) and its weekday set. The record is one static one,
// overwritten by the next call.
DateRecord* ParseWebLogDateTime(const char* text, int dateFormat, int timeFormat);
// The same with the formats of the preferences.
DateRecord* ParseWebLogDateTime(const char* text);
