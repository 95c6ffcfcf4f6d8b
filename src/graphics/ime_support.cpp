// The input-method object of a window system without input methods.
#include "graphics/ime_support.h"

namespace {
int gInstances = 0;
}  // namespace

CImeSupport::CImeSupport() { ++gInstances; }
CImeSupport::~CImeSupport() { --gInstances; }

int CImeSupport::SuspendInput() { return 0; }

void CImeSupport::RestoreInput() {}

int CImeSupport::AllowFocusChange(int activating, CView*) { return activating == 0 ? 1 : 0; }

bool ImeSupportExists() { return gInstances > 0; }
