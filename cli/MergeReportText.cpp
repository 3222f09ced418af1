/*
 * Renders a merge::MergeReport as text. PrintMergeLines writes one line per report entry: a verb,
 * the object kind, the quoted name and, for the four conflict outcomes, the reason from Why.
 * PrintMergeCounts writes a single summary of counts with no line break at the end.
 */
#include "cli/MergeReportText.h"

#include <string>

#include "cli/TerminalText.h"

namespace cli {

namespace {

using merge::MergeReport;

const char* Verb(MergeReport::What what) {
    switch (what) {
        case MergeReport::What::kCreated:
            return "created";
        case MergeReport::What::kChanged:
            return "changed";
        case MergeReport::What::kMoved:
            return "moved";
        case MergeReport::What::kDeleted:
            return "deleted";
        case MergeReport::What::kRestored:
            return "restored";
        case MergeReport::What::kKept:
            return "kept";
        case MergeReport::What::kMarked:
            return "marked";
        case MergeReport::What::kJoined:
            return "joined";
    }
    // Reached only for a What value not listed in the switch.
    return "";
}

const char* Why(MergeReport::What what) {
    switch (what) {
        case MergeReport::What::kRestored:
            return ": changed on the other device after it was deleted here";
        case MergeReport::What::kKept:
            return ": deleted on the other device, changed here after that";
        case MergeReport::What::kMarked:
            return ": changed on two devices; the other version is in its history";
        case MergeReport::What::kJoined:
            return ": one folder with the other device's folder of that name";
        // Created, changed, moved and deleted entries need no reason.
        default:
            return "";
    }
}

}  // namespace

void PrintMergeLines(std::ostream& out, const MergeReport& report) {
    for (const MergeReport::Line& line : report.lines) {
        // Any object that is neither a card nor a folder is printed as a template.
        const char* object = line.object == MergeReport::Object::kCard     ? "card"
                             : line.object == MergeReport::Object::kFolder ? "folder"
                                                                           : "template";
        const std::string name =
            line.name.empty() ? "(no name)" : "\"" + TerminalText(line.name) + "\"";
        out << Verb(line.what) << ' ' << object << ' ' << name << Why(line.what) << '\n';
    }
}

void PrintMergeCounts(std::ostream& out, const MergeReport& report) {
    using W = MergeReport::What;
    out << report.Count(W::kCreated) << " created, " << report.Count(W::kChanged) << " changed, "
        << report.Count(W::kMoved) << " moved, " << report.Count(W::kDeleted) << " deleted, "
        << report.Count(W::kRestored) + report.Count(W::kKept) << " restored, "
        << report.Count(W::kMarked) << " marked";
}

}  // namespace cli
