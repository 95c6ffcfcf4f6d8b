// The input file of a run.
#include "core/input_file.h"

#include "files/textfile.h"

InputFile::InputFile() { InitInputFileRecord(record); }
InputFile::~InputFile() { Close(); }
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;

void InputFile::Close() {
    // The pointer is null before identification makes the text file and after a move, so it is
    // tested first.
    if (file && file->IsOpen()) file->Close();
}
