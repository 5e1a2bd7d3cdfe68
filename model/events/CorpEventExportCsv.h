#pragma once
#include <string>

// The corporate-action file of File > Export: the "CA_Date" ... "Action_Note"
// titles, then every real corporate event as CorpEventTable::SelectForExport
// gives it, each field through the shared CSV field writer, every line ended
// by CR LF. The import side reads the file back through
// CorpEventImportHandler.
//
// False when the path is empty, a file of that name exists already (it is
// left as it was), the selection fails or the file cannot be written; true
// when the file was written.
bool ExportCorporateActionsCsv(const std::string& path);
