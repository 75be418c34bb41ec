// Several outputs put in place as one change (see CommitTogether); the steps
// on each output are the platform's.
#include <vector>

#include "platform/ending_signals.h"
#include "platform/output_replacement.h"

namespace os {

bool CommitTogether(std::span<OutputReplacement* const> set) {
    const auto discardAll = [&] {
        for (OutputReplacement* output : set) output->Discard();
    };
    // Everything that can fail without changing an output comes first, for
    // every output: a full disk or a failing sync then leaves all of them old.
    for (OutputReplacement* output : set) {
        if (!output->FinishNewFile()) {
            discardAll();
            return false;
        }
    }
    std::vector<OutputReplacement*> renamed;
    for (OutputReplacement* output : set)
        if (output->WaitsForRename()) renamed.push_back(output);
    // The last rename is never undone: when it fails, only the ones before it
    // are, and when it succeeds, the set is complete.
    for (std::size_t i = 0; i + 1 < renamed.size(); ++i) renamed[i]->KeepOldReachable();

    std::size_t placed = 0;
    {
        // A signal arriving from here on is acted on once the set is in
        // place or undone, and its registered files are only ever names that
        // no output needs.
        EndingSignalsHeld held;
        while (placed < renamed.size() && renamed[placed]->PutInPlace()) ++placed;
        if (placed < renamed.size())
            for (std::size_t undone = placed; undone > 0; --undone) renamed[undone - 1]->PutBack();
        for (OutputReplacement* output : renamed) output->DropOldFile();
        if (placed < renamed.size()) discardAll();
    }
    if (placed < renamed.size()) {
        WaitIfEnding();
        return false;
    }
    std::vector<std::string> synced;
    bool durable = true;
    for (OutputReplacement* output : renamed) durable = output->SyncDirectory(synced) && durable;
    return durable;
}

bool OutputReplacement::Commit() {
    OutputReplacement* const self = this;
    return CommitTogether({&self, 1});
}

}  // namespace os
