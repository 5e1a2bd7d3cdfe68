/*
 * Keeps the installed file dialogs in one atomic pointer, so installing and fetching may happen on
 * different threads.
 */
#include "platform/FileChooser.h"

#include <atomic>

namespace {
std::atomic<IFileDialogs*> g_dialogs{nullptr};
}  // namespace

bool IFileDialogs::ChooseFolder(const FolderRequest&, std::string&) { return false; }

void InstallFileDialogs(IFileDialogs* dialogs) { g_dialogs.store(dialogs); }

IFileDialogs* InstalledFileDialogs() { return g_dialogs.load(); }
