/*
 * Lets the file association use the program's settings through an adapter that is owned here.
 */
#include "ui/shell/frame/FileAssociationSetup.h"

#include <memory>
#include <string>

#include "import/FileAssociation.h"
#include "ui/dialogs/import/CFileAssociationPromptForm.h"
#include "ui/shell/app/AppSettings.h"

namespace fileassociationsetup {
namespace {

class ProgramSettings : public IRunningSettings {
 public:
  explicit ProgramSettings(ISettings& settings) : m_settings(settings) {}
  int GetInt(const std::string& key) const override { return m_settings.GetInt(key); }
  void SetInt(const std::string& key, int value) override { m_settings.SetInt(key, value); }

 private:
  // Only a reference, so the settings must outlive the adapter, that is, until Remove.
  ISettings& m_settings;
};

std::unique_ptr<ProgramSettings>& Installed() {
  static std::unique_ptr<ProgramSettings> installed;
  return installed;
}

}  // namespace

void Install(ISettings* settings) {
  // Unhooks an earlier adapter before it is replaced, so a repeated Install is allowed.
  Remove();
  if (settings) {
    Installed() = std::make_unique<ProgramSettings>(*settings);
    SetRunningSettings(Installed().get());
  }
  qmui::RegisterFileAssociationPromptForm();
}

void Remove() {
  // Clears the hook only if it still points to this adapter; settings hooked in by others stay.
  // This comes before the reset, which destroys the adapter.
  if (Installed() && &GetRunningSettings() == Installed().get()) SetRunningSettings(nullptr);
  Installed().reset();
}

}  // namespace fileassociationsetup
