/*
 * Holds the one dialog set, created empty on first use.
 */
#include "screens/EditDialogs.h"

EditDialogSet& EditDialogs() {
  static EditDialogSet dialogs;
  return dialogs;
}
