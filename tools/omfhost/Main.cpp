// omfhost: the command-line host of the OMF plug-in.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ProgressDisplay.h"
#include "Summary.h"
#include "os/os_services.h"
#include "refhost/Documents.h"
#include "refhost/HostPaths.h"
#include "refhost/HostText.h"
#include "refhost/PluginLoader.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

namespace {

// Scripts can rely on these values, which the usage text documents. Documents that can't be used
// share 2 with bad arguments.
enum ExitCode { kSucceeded = 0, kConversionFailed = 1, kUsageError = 2, kPluginNotLoaded = 3 };

// Returns the arguments without the program name. On Windows argv is in the ANSI code page and can
// lose characters, so the wide command line is split again and converted to UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  // Gives null on failure; the loop then adds nothing and the parser reports that no command was
  // given. The array and its strings are one block, released by a single LocalFree.
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    // wchar_t is 16 bits wide on Windows, so the text can be read as UTF-16 units.
    std::u16string text(reinterpret_cast<const char16_t*>(wide[i]));
    args.push_back(refhost::ToUtf8(text));
  }
  if (wide) ::LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

// Hosts hand the plug-in full paths.
std::string Absolute(const std::string& path) {
  // The error code keeps a failed lookup from throwing; the path then comes back as it was given.
  std::error_code ec;
  std::string out = refhost::Utf8Path(std::filesystem::absolute(refhost::FsPath(path), ec));
  return ec || out.empty() ? path : out;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail. Case matters: ".JSON" doesn't match ".json".
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The log folder of the host side, and of a loaded plug-in where the system lets a process choose.
void PointAppData(const std::string& folder) {
  // A folder that can't be created doesn't stop the run.
  std::error_code ec;
  std::filesystem::create_directories(refhost::FsPath(folder), ec);
  std::string absolute = Absolute(folder);
  os::SetAppDataFolderOverride(absolute);
#ifndef _WIN32
  ::setenv("XDG_DATA_HOME", absolute.c_str(), 1);
#endif
}

// Builds the import for a bare OMF file, which has no configuration document to name its asset
// folder.
refhost::ImportDocument DefaultImport(const HostOptions& o) {
  refhost::ImportDocument doc;
  doc.path = Absolute(o.input);
  if (o.assets) {
    doc.session.assetFolder = Absolute(*o.assets);
  } else {
    std::string stem = doc.path;
    std::size_t dot = stem.find_last_of('.');
    std::size_t sep = stem.find_last_of("/\\");
    // Only a dot after the last separator starts an extension. "/x/take.omf" gives
    // "/x/take_assets", while "/a.b/song" keeps its dot and gives "/a.b/song_assets".
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) stem.erase(dot);
    doc.session.assetFolder = stem + "_assets";
  }
  return doc;
}

// Carries out one conversion and returns the exit code. Exceptions pass through to main, which
// turns them into messages.
int Run(const HostOptions& o) {
  // Done before the library is opened, so the plug-in already finds the changed environment when
  // it loads.
  if (o.appData) PointAppData(*o.appData);
  if (o.debugOutput) os::SetDebugSink([](const std::string& text) { std::fputs(text.c_str(), stderr); });

  // The host objects outlive the library: its unloading may still give back a held reference.
  refhost::RunOutcome outcome;
  refhost::PluginLibrary plugin;
  std::string pluginPath = o.plugin.value_or(refhost::DefaultPluginPath());
  if (!plugin.Open(pluginPath)) {
    std::fprintf(stderr, "omfhost: %s\n", plugin.error().c_str());
    return kPluginNotLoaded;
  }
  if (plugin.omfGetVersion()) {
    // Zeroed, so the text prints as empty if the plug-in writes nothing.
    char version[256] = {};
    plugin.omfGetVersion()(version);
    std::printf("plug-in library: %s (version text \"%s\")\n", pluginPath.c_str(), version);
  }

  std::fflush(stdout);  // what was printed comes before the progress on a shared terminal
  ProgressDisplay display;
  // Both lambdas refer to display rather than copy it, so reports may arrive only while display
  // exists.
  auto watch = [&display](refhost::ReferenceHost& host) {
    host.context().SetProgressObserver([&display](const refhost::ProgressRecord& r) { display.Show(r); });
  };

  // The parser lets through only "import" and "export", so the else branch is always an import.
  if (o.command == "export") {
    refhost::ExportDocument doc =
        refhost::ParseExportDocument(refhost::ReadTextFile(o.input), refhost::FolderOf(Absolute(o.input)));
    if (o.out) doc.path = Absolute(*o.out);
    std::printf("exporting to %s\n", doc.path.c_str());
    outcome = refhost::RunExportDocument(doc, plugin.Entry(), watch);
  } else {
    refhost::ImportDocument doc =
        EndsWith(o.input, ".json")
            ? refhost::ParseImportDocument(refhost::ReadTextFile(o.input), refhost::FolderOf(Absolute(o.input)))
            : DefaultImport(o);
    // Lets --assets override the folder a JSON configuration names. For a bare OMF file it sets
    // the same value again.
    if (o.assets) doc.session.assetFolder = Absolute(*o.assets);
    std::printf("importing %s (assets: %s)\n", doc.path.c_str(), doc.session.assetFolder.value_or("none").c_str());
    outcome = refhost::RunImportDocument(doc, plugin.Entry(), watch);
  }
  // Ends an open bar line first, or the summary would start in the middle of it on a shared
  // terminal.
  display.Finish();

  PrintSummary(stdout, o.command, outcome);
  // Written before the outcome is tested, so a failed conversion leaves its result too.
  if (o.result) {
    refhost::WriteTextFile(*o.result, refhost::ResultDocument(outcome));
    std::printf("result written to %s\n", o.result->c_str());
  }
  if (!outcome.Succeeded()) {
    std::fprintf(stderr, "omfhost: the %s failed: the plug-in answered %d%s\n", o.command.c_str(),
                 outcome.conversionResult,
                 outcome.conversionResult == -4 ? " (conversion failure; the conversion log says why)" : "");
    return kConversionFailed;
  }
  std::printf("the %s succeeded\n", o.command.c_str());
  return kSucceeded;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseCommandLine(Arguments(argc, argv), &options, &error)) {
    std::fprintf(stderr, "omfhost: %s\n\n%s", error.c_str(), UsageText());
    return kUsageError;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kSucceeded;
  }
  // A document error is reported with the input file's name; other standard exceptions give only
  // their own text. Both end with status 2.
  try {
    return Run(options);
  } catch (const refhost::DocumentError& e) {
    std::fprintf(stderr, "omfhost: %s: %s\n", options.input.c_str(), e.what());
    return kUsageError;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "omfhost: %s\n", e.what());
    return kUsageError;
  }
}
