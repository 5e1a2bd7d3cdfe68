#pragma once
#include <functional>
#include <memory>

#include "ui/dialogs/HPrintJob.h"

class GScreenView;
class HReportHeader;
struct CommandState;
class QPrintPreviewDialog;
namespace platform {
class PageCountModel;
}

// A screen's printing: File > Print (32812), File > Print Preview (57609)
// and the preview's own Print (57607), for a screen whose model lays the
// pages out (message 15) and draws each one (message 6) from a print source.
//
// One job: the source is made and its labels edited (makeSource; null when
// the user cancelled, and nothing is printed), the program's printer is
// turned to landscape when it is in portrait (the user is told once per job),
// the model lays the pages out, the print dialog asks for the range, the
// pages print. A failed layout (the model answers anything but 0) ends the
// job and drops the source.
//
// A preview keeps its source after it closes: the preview's Print prints
// those pages with those labels, without asking for labels again and without
// a second layout. The frame records the screen that opened the preview, and
// a preview's Print that reaches another screen is handed on to it.
//
// After the job the printer goes back to portrait when the job turned it,
// unless the screen keeps landscape (kStayLandscape).
//
// A screen whose jobs need landscape only for some of its reports turns the
// printer itself (kWhenSourceAsks): its source maker calls TurnLandscape()
// before it edits the labels, and a maker that declines (null) leaves the
// printer as it was before the job.
class ScreenPrintFlow {
 public:
  using SourceMaker = std::function<std::shared_ptr<platform::PageCountModel>()>;
  enum class AfterJob { kBackToPortrait, kStayLandscape };
  enum class Landscape { kEveryJob, kWhenSourceAsks };
  static constexpr const char* kLandscapeMessage =
      "Print setup specifies Portrait layout. This data does not fit so it will be printed in Landscape layout.";
  static constexpr const char* kSeveralAccounts = "Several";

  // The labels dialog of a screen's list report (restricted, range kind 1)
  // on the header, its account the shared selection's account, "Several"
  // for "All", "All Taxable" and "All Non-Taxable"; false when cancelled.
  static bool EditAccountLabels(HReportHeader& header);
  // A list report's source (an HViewDataModel) with its labels edited; null
  // when cancelled.
  static std::shared_ptr<platform::PageCountModel> ListSourceWithLabels();

  // The view sends the page messages and is the dialogs' parent; the message
  // is what a portrait printer is told.
  ScreenPrintFlow(GScreenView& view, SourceMaker makeSource, const char* landscapeMessage = kLandscapeMessage,
                  AfterJob after = AfterJob::kBackToPortrait, Landscape landscape = Landscape::kEveryJob);

  // Runs the three commands; false for any other id.
  bool OnCommand(int id);
  // The three commands are enabled while the program has a printer; false
  // for any other id.
  static bool OnUpdateCommand(int id, CommandState& state);

  void Print();
  void Preview();
  void PrintFromPreview();
  // Turns a portrait printer to landscape for the job, telling the user
  // (the job's source maker calls it under kWhenSourceAsks).
  void TurnLandscape();

  // How the print dialog is asked and the preview shown; the defaults show
  // the windows (tests script them).
  void SetPrintAsker(qmui::PrintAsker asker) { m_Asker = std::move(asker); }
  void SetPreviewShown(std::function<void(QPrintPreviewDialog&)> shown) { m_PreviewShown = std::move(shown); }

  // The current job's source (null between jobs).
  platform::PageCountModel* Source() const { return m_Source.get(); }
  // A closed preview's pages are laid out and wait for its Print.
  bool IsPrepared() const { return m_Prepared && m_Source != nullptr; }
  bool IsLandscapeSwitched() const { return m_LandscapeSwitched; }
  // The layouts sent so far.
  int PreparesSent() const { return m_PreparesSent; }

 private:
  bool StartJob();
  qmui::PrintJobSteps Steps();
  void PrintPrepared();
  void EndJob();

  GScreenView& m_View;
  SourceMaker m_MakeSource;
  const char* m_LandscapeMessage;
  AfterJob m_After;
  Landscape m_Landscape;
  std::shared_ptr<platform::PageCountModel> m_Source;
  bool m_Prepared = false;
  bool m_LandscapeSwitched = false;
  int m_PreparesSent = 0;
  qmui::PrintAsker m_Asker;
  std::function<void(QPrintPreviewDialog&)> m_PreviewShown;
};
