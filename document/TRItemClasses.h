// The allow-list of label item classes: every item class a document or the
// pasteboard may hold, registered for the keyed unarchiver under its class
// name. TRDocument::registerArchiveClasses() calls it once.
#pragma once

// Registering again replaces each entry with the same one.
void TRRegisterItemArchiveClasses();
