/*
 * Gives trades of an archive tree a mark made of a trade id and the home whose numbering that id
 * belongs to, so equal ids from different homes stay apart. A mark in this database's own
 * numbering carries no home attribute. The tree functions write marks in that form, and the key
 * and SQL helpers treat an absent home and the own one as the same.
 */
#include "model/tax/ArchiveMarks.h"

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

const char* const kFrom = "trans_restored_from";
const char* const kHome = "trans_restored_home";
// The trade table's own mark that its trades were named, and where.
const char* const kNamed = "marks_named";
const char* const kNamedHere = "here";
const char* const kNamedElsewhere = "elsewhere";

// The mark's id: a whole number above 0; "" for none.
std::string MarkId(const std::string& value) {
  std::string id;
  if (!SqlWholeNumber(value, id) || id == "0" || id[0] == '-') return std::string();
  return id;
}

}  // namespace

bool NameArchiveTradesHere(HTag* tree) {
  if (!tree) return true;
  std::string own;
  // Read before any element changes, so a failed read returns false with the tree untouched.
  if (!ReadHomeIdentity(*Database::Instance(), own)) return false;
  const std::string written = Trim(tree->GetAttribute("home"));
  const std::string file = IsHomeIdentity(written) ? written : std::string();
  const bool here = file.empty() || file == own;
  for (HTag* table : tree->GetChildren("table")) {
    // A table already named is skipped, so a second call keeps the first answer.
    if (!table || table->GetAttribute("name") != "trans_table" || table->HasAttribute(kNamed)) continue;
    for (HTag* element : table->GetChildren("element")) {
      if (!element) continue;
      std::string id = MarkId(element->GetAttribute(kFrom));
      // A carried id without a valid home of its own counts in the numbering of the file's home.
      std::string home = file;
      if (!id.empty()) {
        const std::string carried = Trim(element->GetAttribute(kHome));
        if (IsHomeIdentity(carried)) home = carried;
      } else {
        id = MarkId(element->GetAttribute("trans_id"));
      }
      if (id.empty()) {
        element->RemoveAttribute(kFrom);
        element->RemoveAttribute(kHome);
        continue;
      }
      element->SetAttribute(kFrom, id);
      if (home.empty() || home == own)
        element->RemoveAttribute(kHome);
      else
        element->SetAttribute(kHome, home);
    }
    // Tells where the file was written, not its rows: a table named "here" can still hold marks of
    // other homes.
    table->SetAttribute(kNamed, here ? kNamedHere : kNamedElsewhere);
  }
  return true;
}

bool ArchiveWrittenHere(const HTag& trades) { return trades.GetAttribute(kNamed) != kNamedElsewhere; }

// With own "A", id 17 gives ":17" for home "" or "A", and "B:17" for home "B".
std::string MarkKey(const std::string& home, const std::string& own, const std::string& id) {
  const std::string numbering = Trim(home);
  return (numbering == own ? std::string() : numbering) + ":" + Trim(id);
}

std::string MarkHomeCondition(const std::string& home, const std::string& own) {
  const std::string numbering = Trim(home);
  // Rows of the own numbering may be stored with NULL or with the own identity, so both must
  // match.
  if (numbering.empty() || numbering == own)
    return own.empty() ? std::string("trans_restored_home IS NULL")
                       : "(trans_restored_home IS NULL or trans_restored_home = " + SqlText(own) + ")";
  return "trans_restored_home = " + SqlText(numbering);
}

void NameAppendedMarks(HTag* trades, const std::string& home, const std::string& own) {
  if (!trades) return;
  const std::string from = IsHomeIdentity(Trim(home)) ? Trim(home) : std::string();
  for (HTag* element : trades->GetChildren("element")) {
    if (!element) continue;
    // A home without a valid id marks nothing, so it is dropped.
    if (MarkId(element->GetAttribute(kFrom)).empty()) {
      element->RemoveAttribute(kHome);
      continue;
    }
    std::string numbering = Trim(element->GetAttribute(kHome));
    if (!IsHomeIdentity(numbering)) numbering = from;
    if (numbering.empty() || numbering == own)
      element->RemoveAttribute(kHome);
    else
      element->SetAttribute(kHome, numbering);
  }
}
