#pragma once
// The page model and its host live in the platform layer, below every
// library that shows pages (the import wizard, the conversion library).
#include "platform/WizardPage.h"
