#include "framework/dsp/BaseDsp.h"

namespace OVL
{
// Out of line so the interface's vtable lives in one object file.
BaseDsp::~BaseDsp() = default;
} // namespace OVL
