// Setting a box's text in a window by the box's id, from a length-prefixed text or a string: the
// report windows and the period-comparison windows show paths and values this way.
#pragma once
#include <cstdint>
#include <string_view>

#include "runtime/pstring.h"

class CBox;
class CForm;
class CFormWind;

// Finds box `id` anywhere in the window's form and makes `text` its text (the box redraws itself
// when the text changed). 1 when the box took the text; 0 without a window, form, box or text.
int SetControlPString(CFormWind* window, int16_t id, ConstStringPtr text);
// The same from a string; a text longer than a length-prefixed text holds (255 bytes) is cut there.
int SetControlPString(CFormWind* window, int16_t id, std::string_view text);

// Shows the flag picture `pictureId` ('PNGf') in picture box `box` of `form`; false when either or
// the picture is missing. (A picture box given a value looks for a 'PICT', which no flag is.)
bool SetFlagPicture(CForm* form, CBox* box, int32_t pictureId);
