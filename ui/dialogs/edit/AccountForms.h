#pragma once

namespace qmui {

// Registers the forms of the account dialogs with the page host: the account
// dialog, the account selection, the import options and the print labels.
void RegisterAccountForms();

}  // namespace qmui
