#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// One import profile: how a delimited transaction file of one broker is laid
// out, so that the next file of the same layout imports without questions.
// Rows and columns count preview lines and their characters from 0; -1 is
// "not set".
struct HImportProfile {
  std::string imp_profile_name;
  // Text in the line before the heading line; empty when the heading row is used.
  std::string imp_prec_kword;
  int imp_heading_row = -1;
  int imp_heading_col = -1;
  // The first data line counted from the heading line (the line under it is 1).
  int imp_data_row = -1;
  int imp_data_col = -1;
  // Text in the last line that belongs to the data; empty: to the end of the file.
  std::string imp_end_kword;
  // The field separator; 0 when none was chosen.
  char imp_seperator = 0;
  // Per file column the key of the field it carries, or "extra " and the heading.
  std::vector<std::string> imp_col_order;
  // Keys of the optional columns the user switched off.
  std::set<std::string> ignored_cols;
  // The file's action word to the display text of a "TransAction" value.
  std::map<std::string, std::string> action_words;
  std::string imp_dtcreated;
  std::string imp_dtlastused;
  // Broker whose files the profile serves (1010 is "None"); set before a save.
  int imp_brok_id = 0;
  // Per column the file's own heading when the profile was stored.
  std::vector<std::string> imp_org_col_order;
  // Set to 1 by the QIF wizard before the profile choice; not stored.
  int qif_flag = 0;
};
