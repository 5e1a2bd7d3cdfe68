// Plain old database archives into Database::Load; a loaded database is then
// walked, inserted into and cleared table by table.
#include "convert/Database.h"
#include "tests/convert/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!oldfuzz::WriteScratch(data, size)) return 0;
  qmconvert::Database db;
  db.InitTables();
  if (db.Load(oldfuzz::ScratchPath())) oldfuzz::Exercise(db, data, size);
  return 0;
}
