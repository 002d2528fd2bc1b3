#pragma once
// The first-paint probe is the Qt backend's: qt/startup_probe.h. This name stays only while
// bench/startup includes it as "forms/startup_probe.h"; nothing of the forms includes it.
#include "qt/startup_probe.h"
