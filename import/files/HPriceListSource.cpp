/*
 * Accepts the first kept line of a price file as its heading only if the price export's headings
 * are all found in it, then stores the later lines as rows padded to a fixed width, which lets
 * readers index the fields directly.
 */
#include "import/files/HPriceListSource.h"

#include <utility>

#include "core/TextConv.h"
#include "model/accounts/HSymbolExports.h"

HPriceListSource::HPriceListSource(HLineReader* reader) : HDataSource(reader) {}

HPriceListSource::~HPriceListSource() = default;

void HPriceListSource::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;
  if (m_RowCount == 0) {
    const std::vector<std::string> headings = BuildSymbolExportColumns(1);
    for (const std::string& heading : headings) {
      const std::string wanted = ToLower(heading);
      bool found = false;
      for (const std::string& field : row) found = found || ToLower(field).compare(0, wanted.size(), wanted) == 0;
      if (!found) throw kInvalidHeading;
    }
    m_HasHeading = true;
  } else {
    if (row.size() < static_cast<size_t>(kFieldCount)) row.resize(kFieldCount);
    m_Rows.push_back(std::move(row));
  }
  // Dropped lines return before this count, so they never use up the place of the heading.
  ++m_RowCount;
}
