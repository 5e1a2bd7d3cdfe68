#pragma once

// Marks the classes the conversion library exports; everything else of the
// library stays inside it.
#define QM_CONVERT_API __attribute__((visibility("default")))
