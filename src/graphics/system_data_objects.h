// The names of the system data-object machinery that this program does without: there is no
// object library to load, the clipboard offer is the transfer data's CDataObject, and drags stay
// inside the program (the framework's own loop), so nothing enumerates formats for, streams
// dragged contents to or takes feedback from another program. Each is a no-op that logs nothing.
#pragma once

// 0: ready (nothing to load). Never logs, never fails.
int LoadOle();
// Nothing to release.
void UnloadOle();

// A format enumerator for other programs: the X11 selection lists the targets itself.
class CFormatEnum {
public:
    // Nothing is listed through it.
    int Next() { return 0; }
};

// A stream over a dragged item's file contents: no drag reaches another program.
class CFileStream {
public:
    // Nothing is read through it.
    long Read(void*, long) { return 0; }
};

// The drag source's continue-and-feedback answers: the framework's own loop decides both.
class CDropSource {
public:
    // Never stops a drag by itself.
    bool QueryContinueDrag() { return true; }
};
