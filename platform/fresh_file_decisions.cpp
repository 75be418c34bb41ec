#include "platform/fresh_file_decisions.h"

namespace os {

EntryAction ActionForExistingEntry(const FoundEntry& entry) {
    // Looked at without following, a link is only ever the same file as the
    // one open when the link itself was opened as the input.
    if (entry.isOpenAlready) return EntryAction::FailAlreadyOpen;
    // A link to a directory goes like any other link: only the link is removed.
    if (entry.isLink) return EntryAction::RemoveEntry;
    if (entry.isDirectory) return EntryAction::FailAccess;
    return EntryAction::RemoveEntry;
}

bool RetryCreation(CreationRefusal refusal, bool nameStillListed) {
    switch (refusal) {
        case CreationRefusal::NameExists:
            return true;
        case CreationRefusal::AccessDenied:
            return nameStillListed;
        case CreationRefusal::Other:
            break;
    }
    return false;
}

}  // namespace os
