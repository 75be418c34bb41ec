// What FreshFile::Create does with whatever already has the name before it
// makes the file afresh, and when a refused creation is worth trying
// again. Plain decisions, kept apart from the system calls so they can be
// checked without making links or racing other runs.
#pragma once

namespace os {

// The entry found under the name, looked at without following it.
struct FoundEntry {
    bool isLink = false;         // a symbolic link, junction or other reparse point
    bool isDirectory = false;    // a directory, or a link that the system marks as one
    bool isOpenAlready = false;  // the very file this run holds open, reached by the name itself
};

enum class EntryAction {
    FailAlreadyOpen,  // refused as the file already open: it stays as it is
    RemoveEntry,      // the name goes; a link's target is never touched
    FailAccess,       // a real directory is never removed: refused as access denied
};

EntryAction ActionForExistingEntry(const FoundEntry& entry);

enum class CreationRefusal {
    NameExists,    // another run made the name again in between
    AccessDenied,  // refused: the name may still be pending deletion
    Other,
};

// A refusal is tried again only while the name is still listed in its
// directory: an entry that is only waiting to be deleted refuses access until
// the last handle on it closes, whereas a directory that refuses to take a new
// entry lists nothing under that name.
bool RetryCreation(CreationRefusal refusal, bool nameStillListed);

}  // namespace os
