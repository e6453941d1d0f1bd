/*
 * Checks the desktop entry and the MIME package written for a file type by reading them back and
 * comparing the meaning, not the quoting chosen. ParseEntry splits the text into keys and undoes
 * the string escapes with UnescapeValue; SplitExec then takes the Exec value apart into arguments.
 * The tests send awkward programs, names and descriptions through this path, and also register and
 * unregister a type in a temporary folder.
 */
#include "platform/files/file_type_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/files/files.h"
#include "temp_dir.h"

namespace {

// A reader written from the desktop-entry rules, independent of the writer:
// the general string escapes first, then the Exec value's quoting.
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char c = value[++i];
    // Any other character stands for itself, which is how a doubled backslash becomes a single
    // one.
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
  }
  return out;
}

std::vector<std::string> SplitExec(const std::string& exec) {
  std::vector<std::string> args;
  std::string current;
  // Kept apart from current being empty, so that "" counts as an argument while a run of spaces
  // adds none.
  bool in_arg = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == '"') {
      in_arg = true;
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        // Inside quotes a backslash gives the next character literally, so an escaped quote does
        // not end the argument. With the string escapes undone first, four backslashes in the file
        // are two here and one in the result.
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        current += exec[i];
      }
    } else if (c == ' ') {
      if (in_arg) args.push_back(current);
      current.clear();
      in_arg = false;
    } else {
      in_arg = true;
      current += c;
    }
  }
  if (in_arg) args.push_back(current);
  // Field codes: %% is a percent sign; %f stands for the file.
  for (std::string& a : args) {
    std::string plain;
    for (size_t i = 0; i < a.size(); ++i) {
      // Skips the first of a pair and keeps the second: "100%%" becomes "100%", while "%f" passes
      // through for the tests to look for.
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
      plain += a[i];
    }
    a = plain;
  }
  return args;
}

std::map<std::string, std::string> ParseEntry(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  // EXPECT, since ASSERT can only be used in a function that returns void.
  EXPECT_EQ(line, "[Desktop Entry]");
  while (std::getline(in, line)) {
    // Split at the first equals sign, so a value may hold more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = UnescapeValue(line.substr(eq + 1));
  }
  return keys;
}

plat::FileTypeAssociation Replay(std::vector<std::string> command) {
  return {".qprep", "QpReplay", "琪坪栈存盘文件", "/opt/qp/skins/replayico.png", std::move(command), ""};
}

TEST(FileTypeRegistry, ExecArgumentsSurviveQuotingAndParseBack) {
  // Between them these need quoting for spaces, escapes for quotes, dollars, backslashes and
  // backticks, doubling for percent signs, and a string escape for the tab; the last has only
  // non-ASCII letters.
  const std::vector<std::string> cases = {
      "/opt/hall/Replayer.exe",
      "/home/user/My Games/hall/Replayer.exe",
      "/path/with \"quotes\" and $HOME",
      "/back\\slash/`tick`",
      "/percent%d/100%",
      "/tab\there;semi&amp|pipe",
      "/中文/大厅/Replayer.exe",
  };
  for (const std::string& program : cases) {
    SCOPED_TRACE(program);
    auto entry = ParseEntry(plat::FileTypeDesktopEntry(Replay({program, "--flag"})));
    std::vector<std::string> args = SplitExec(entry["Exec"]);
    // The flag and the file's field code make three. A program split at its space would make four,
    // and the indexing below relies on the count.
    ASSERT_EQ(args.size(), 3u) << entry["Exec"];
    EXPECT_EQ(args[0], program);
    EXPECT_EQ(args[1], "--flag");
    EXPECT_EQ(args[2], "%f");
  }
  // Plain arguments stay unquoted.
  EXPECT_EQ(plat::QuoteExecArgument("/usr/bin/wvbn"), "/usr/bin/wvbn");
  EXPECT_EQ(plat::QuoteExecArgument("a b"), "\"a b\"");
  // Without the quotes an empty argument would vanish from the command line.
  EXPECT_EQ(plat::QuoteExecArgument(""), "\"\"");
}

TEST(FileTypeRegistry, WritesBothFilesToTheDataFolderAndRemovesThem) {
  TempDir dir;
  auto type = Replay({"/opt/hall/Replayer.exe"});
  type.window_class = "wvbn";
  ASSERT_TRUE(plat::RegisterFileType(type, dir.path(), false));

  // The file's name comes from the type name "QpReplay" in lower case.
  std::string desktop_path = dir.File("applications/wvbn-qpreplay.desktop");
  std::string mime_path = dir.File("mime/packages/wvbn-qpreplay.xml");
  EXPECT_EQ(plat::FileTypeDesktopEntryPath(type, dir.path()), desktop_path);
  auto desktop = plat::ReadWholeFile(desktop_path);
  auto mime = plat::ReadWholeFile(mime_path);
  // Both are dereferenced from here on, so the test stops if either is missing.
  ASSERT_TRUE(desktop && mime);

  auto entry = ParseEntry(*desktop);
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(entry["Name"], "琪坪栈存盘文件");
  EXPECT_EQ(entry["MimeType"], "application/x-qpreplay;");
  EXPECT_EQ(entry["Icon"], "/opt/qp/skins/replayico.png");
  EXPECT_EQ(SplitExec(entry["Exec"]), (std::vector<std::string>{"/opt/hall/Replayer.exe", "%f"}));
  EXPECT_EQ(entry["StartupWMClass"], "wvbn");

  EXPECT_NE(mime->find("<mime-type type=\"application/x-qpreplay\">"), std::string::npos) << *mime;
  EXPECT_NE(mime->find("<glob pattern=\"*.qprep\"/>"), std::string::npos);
  EXPECT_NE(mime->find("<comment>琪坪栈存盘文件</comment>"), std::string::npos);

  // A second start finds the files as they are and leaves them.
  EXPECT_TRUE(plat::RegisterFileType(type, dir.path(), false));
  EXPECT_EQ(plat::ReadWholeFile(desktop_path), desktop);

  EXPECT_TRUE(plat::UnregisterFileType(type, dir.path(), false));
  EXPECT_FALSE(plat::FileExists(desktop_path));
  EXPECT_FALSE(plat::FileExists(mime_path));
}

TEST(FileTypeRegistry, DescriptionsCannotAddKeysOrElements) {
  plat::FileTypeAssociation type{".x", "Odd/../Type", "line\nExec=evil <b>&", "", {"/bin/true"}, ""};
  auto entry = ParseEntry(plat::FileTypeDesktopEntry(type));
  // Were the newline written raw, the reader would see Name as "line" and a separate Exec key with
  // "evil".
  EXPECT_EQ(entry["Name"], "line\nExec=evil <b>&");
  EXPECT_EQ(SplitExec(entry["Exec"]), (std::vector<std::string>{"/bin/true", "%f"}));
  // Empty fields leave their keys out. count is used because indexing the map would itself add the
  // key.
  EXPECT_EQ(entry.count("Icon"), 0u);
  EXPECT_EQ(entry.count("StartupWMClass"), 0u);
  std::string xml = plat::FileTypeMimePackage(type);
  // The line break may stay as it is in XML text; only the markup characters have to be escaped.
  EXPECT_NE(xml.find("<comment>line\nExec=evil &lt;b&gt;&amp;</comment>"), std::string::npos) << xml;
  // The file name keeps only safe characters of the type name.
  EXPECT_EQ(plat::FileTypeDesktopEntryPath(type, "/d/"), "/d/applications/wvbn-oddtype.desktop");
}

}  // namespace
