#pragma once
// Start-up: what this library plugs into the document window.

// The text-file importer (tag 1), the Address Book importer (tag 2) and the
// Entourage importer (tag 3).
void TRInstallImporters();
// The record entry sheet and the record drawer's factory.
void TRInstallRecordSheets();
