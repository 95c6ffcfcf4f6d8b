// What qn-script reads out of a form's boxes: a box's text, a duplication list's rows and the
// picture a picture box holds.
#pragma once
#include <string>

class CForm;

// The text a box shows: its text, or (without one) its value: a picture button's picture. False
// when the form has no such box.
bool BoxText(CForm* form, int id, std::string* out);

// A duplication list's items, one line each: the texts of the item's boxes in id order,
// tab-separated. False when the box is missing or no duplication list.
bool BoxRows(CForm* form, int id, std::string* out);

// The PNG picture box `id` holds, written to `path`. False with a one-line reason in *why.
bool WriteBoxPicture(CForm* form, int id, const std::string& path, std::string* why);
