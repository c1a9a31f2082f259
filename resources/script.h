// script.h: the plain-text resource script that reads well in a diff, compiled into an archive.
#pragma once

#include "resources/archive.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One resource per statement: TYPE ID LANGUAGE FORM CONTENT.
//   TYPE      a name (string, dialog, accelerator, toolbar, bitmap, icon,
//             icongroup, cursor, cursorgroup, sound, glyphs, picture,
//             puzzlespec) or a number
//   LANGUAGE  neutral, de, en, fr, it, nl, pt, ru, es, or a number
//   FORM      text "…"      UTF-8 with \n \t \" \\ \xHH escapes
//             file PATH      the bytes of a file beside the script
//             hex HH HH …    bytes
//             words N N …    32-bit little-endian numbers
//             halves N N …   16-bit little-endian numbers
//             dialog "TITLE" X Y WIDTH HEIGHT
//                    control ID KIND X Y WIDTH HEIGHT "TEXT" STYLE …
//                    control …
//                            a dialog template in the binary layout of
//                            resources/dialogFormat.h, in dialog units; KIND
//                            is image, label, checkBox, pushButton,
//                            defaultPushButton or edit; STYLE any of
//                            tabStop, sunken, centreImage, border,
//                            autoScroll, group; ids are unique but −1
// Numbers are decimal or 0x hexadecimal; negative numbers wrap. A statement
// may continue on following lines that start with white space. "#" starts a
// comment outside quotes. "include PATH" reads another script.
//
// The code reaches ids through names the script gives them, which add
// nothing to the archive:
//   names KIND GROUP [DIALOG]  NAME ID  NAME ID …
//     KIND    a resource type name: every ID names a resource of that type
//             (in some language); command; or control, whose IDs must be
//             controls of dialog DIALOG when one is given
//     GROUP   UpperCamel, the namespace of the generated header
//     NAME    lowerCamel, unique in its group, as is its ID
struct IdName {
    std::string name;
    int64_t value = 0;
};

struct IdGroup {
    std::string kind;
    std::string group;
    std::optional<uint32_t> resourceType; // for a resource kind
    std::optional<int64_t> dialog;        // for controls of one dialog
    std::vector<IdName> ids;
};

struct ScriptResult {
    ResourceArchive archive;
    std::vector<IdGroup> names; // in script order
    std::string error;          // empty on success: "file:line: what"
};

ScriptResult compileScript(const std::filesystem::path& script);
// For tests: a script held in memory, files relative to baseFolder.
ScriptResult compileScriptText(const std::string& text, const std::filesystem::path& baseFolder,
                               const std::string& name = "script");

// The C++ header of the names: one namespace a group, in script order;
// resource ids are uint32_t, commands and controls int32_t. The file names
// are those the header's opening line gives.
std::string idNamesHeader(const std::vector<IdGroup>& names, const std::string& headerName,
                          const std::string& scriptName);

// Behind an executable image (one carrying an archive already or not), the
// new archive and its trailer, and in an ELF program the archive section
// too; an existing archive is replaced.
std::vector<std::byte> attachArchive(std::span<const std::byte> executable, std::span<const std::byte> archive);
