// rescomp: turns the readable resource sources into the program's compiled
// resource table, language module files and installed string files.
//
//   rescomp program <out.cpp> <records|dialogs>:<source> ...
//   rescomp module  <out file> <records|dialogs>:<source> ...
//   rescomp strings <out file> <UTF-8 source>
//
// A records source is given as records:<resource id>:<path>; when it holds
// templates, the raw-data name list with the same id is made as well. A
// dialogs source is dialogs:<path> (see DialogSources.h).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/rescomp/Emit.h"
#include "tools/rescomp/RecordSources.h"
#include "tools/rescomp/SourceText.h"

namespace {

using rescomp::BinaryResource;

// "records:126:path" or "dialogs:path".
void AddSource(const std::string& source, std::vector<BinaryResource>& out) {
    const size_t colon = source.find(':');
    const std::string kind = source.substr(0, colon);
    if (kind == "records") {
        const size_t second = source.find(':', colon + 1);
        if (second == std::string::npos)
            throw rescomp::SourceError("expected records:<id>:<path>");
        const auto id =
            static_cast<uint16_t>(std::stoul(source.substr(colon + 1, second - colon - 1)));
        const rescomp::RecordFile file = rescomp::ParseRecordFile(source.substr(second + 1));
        out.push_back({u"RECORDS", 0, id, rescomp::EncodeRecords(file)});
        bool templates = false;
        for (const auto& r : file.records)
            templates |= r.kind == rescomp::RecordSource::kTemplate;
        if (templates)
            out.push_back({u"", 10, id, rescomp::EncodeTemplateNames(file)});
    } else if (kind == "dialogs") {
        for (auto& r : rescomp::ParseDialogFile(source.substr(colon + 1)))
            out.push_back(std::move(r));
    } else {
        throw rescomp::SourceError("unknown source kind " + kind);
    }
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw rescomp::SourceError("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: rescomp program|module|strings <out> <sources...>\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string outPath = argv[2];
    try {
        if (command == "strings") {
            rescomp::WriteFileBytes(outPath,
                                    rescomp::EmitStringFile(rescomp::ReadFileBytes(argv[3])));
            return 0;
        }
        std::vector<BinaryResource> resources;
        for (int i = 3; i < argc; ++i)
            AddSource(argv[i], resources);
        if (command == "program")
            WriteText(outPath, rescomp::EmitProgramTable(resources));
        else if (command == "module")
            rescomp::WriteFileBytes(outPath, rescomp::EmitModule(resources));
        else
            throw rescomp::SourceError("unknown command " + command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rescomp: %s\n", e.what());
        std::remove(outPath.c_str());
        return 1;
    }
    return 0;
}
