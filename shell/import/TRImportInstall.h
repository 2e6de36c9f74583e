#pragma once
// Start-up: makes the text-file importer (tag 1) and the Address Book
// importer (tag 2) the document window's importers.
void TRInstallImporters();
