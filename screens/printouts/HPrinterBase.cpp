#include "screens/printouts/HPrinterBase.h"

#include <algorithm>

#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

int HPrinterBase::PageLimit(const platform::PrintDevice* device) {
  return device && device->GetOrientation() == platform::kPrintLandscape ? 820 : 1000;
}

std::string HPrinterBase::Shorten(const std::string& text, size_t maxChars) {
  if (maxChars < 3 || Utf8Length(text) <= maxChars) return text;
  return Utf8Left(text, maxChars - 3) + "...";
}

std::string HPrinterBase::PageText(int page, const HViewDataModel* model) {
  const int pages = model && !model->pageStarts.empty() ? static_cast<int>(model->pageStarts.size()) : 1;
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

void HPrinterBase::PageRows(const std::vector<int>& starts, size_t rowCount, int page, size_t& first, size_t& end) {
  first = end = rowCount;
  if (page < 1 || static_cast<size_t>(page) > starts.size()) return;
  first = std::min(static_cast<size_t>(std::max(starts[page - 1], 0)), rowCount);
  end = static_cast<size_t>(page) < starts.size() ? static_cast<size_t>(std::max(starts[page], 0)) : rowCount;
  end = std::clamp(end, first, rowCount);
}

void HPrinterBase::SetupScale() {
  m_sx = m_device->GetLogPixelsX() / 100.0;
  m_sy = m_device->GetLogPixelsY() / 100.0;
  m_pageWidth = m_device->GetPhysicalWidth();
  m_pageHeight = m_device->GetPhysicalHeight();
  m_page = m_device->GetCurrentPage();
  m_y = Y(40);
}

void HPrinterBase::PaginateRows(platform::PrintDevice* device, int firstRow, int bottomReserve) {
  auto* model = dynamic_cast<HViewDataModel*>(device->GetPrintModel());
  if (!model) return;
  model->Paginate(firstRow, 17, PageLimit(device) - bottomReserve);
}

HViewDataModel* HPrinterBase::Model() const {
  return m_device ? dynamic_cast<HViewDataModel*>(m_device->GetPrintModel()) : nullptr;
}

void HPrinterBase::DrawFooterAt(int left, int top, int right, int bottom, int pageX, int pageY) {
  const HViewDataModel* model = Model();
  m_device->SelectFont(platform::kPrintFont10Bold);
  m_device->SetAlignment(platform::kPrintAlignLeft);
  m_device->DrawText(left, top, right, bottom, model ? model->header.footNote : std::string());
  m_device->TextOut(pageX, pageY, PageText(m_page, model));
}

void HPrinterBase::DrawTwoLineHeadings(int left, const std::vector<Column>& columns, int gap, int extra) {
  m_x = X(left);
  for (size_t c = 0; c < columns.size() && c < m_columnWidths.size(); ++c) {
    const int right = m_x + X(m_columnWidths[c] - gap);
    m_device->SetAlignment(columns[c].alignment);
    m_device->DrawText(m_x, m_y - Y(16), right, m_y, columns[c].upper);
    m_device->DrawText(m_x, m_y, right, m_y + Y(16), columns[c].lower);
    m_device->DrawLine(m_x, m_y + Y(17), right, m_y + Y(17));
    m_x += X(m_columnWidths[c] + extra);
  }
}

void HPrinterBase::DrawRowCells(int left, const std::vector<std::string>& row, const std::vector<Column>& columns,
                                int gap, int extra, size_t skipCell) {
  m_x = X(left);
  const size_t count = std::min(columns.size(), m_columnWidths.size());
  size_t c = 0;
  for (size_t cell = 1; cell < row.size() && c < count; ++cell) {
    if (skipCell != 0 && cell == skipCell) continue;
    m_device->SetAlignment(columns[c].alignment);
    m_device->DrawText(m_x, m_y, m_x + X(m_columnWidths[c] - gap), m_y + Y(17), row[cell]);
    m_x += X(m_columnWidths[c] + extra);
    ++c;
  }
}
