#pragma once
#include "ui/controls/GDataListCtrl.h"

// A list of the Groups screen's workbench. The screen model refills it
// while the user works; a refill is no choice of the user's, so the screen
// can tell the two apart.
class WorkbenchList : public GDataListCtrl {
 public:
  using GDataListCtrl::GDataListCtrl;
  void SetData(const HTable& table) override {
    m_Refilling = true;
    GDataListCtrl::SetData(table);
    m_Refilling = false;
  }
  bool IsRefilling() const { return m_Refilling; }

 private:
  bool m_Refilling = false;
};
