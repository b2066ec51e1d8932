/*
 * Turns the program's arguments into one checked HostOptions value and supplies the usage text.
 * Parsing runs in two passes: the loop sorts arguments into options and positional words, then the
 * checks after it test the words and the options against each other. The result is built in a
 * local and copied out only on success, so a caller that gets false has a reason in error and
 * untouched options.
 */
#include "CommandLine.h"

bool ParseCommandLine(const std::vector<std::string>& args, HostOptions* options, std::string* error) {
  HostOptions o;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current option and moves i past it, so the loop doesn't see it
    // again. The value is taken whatever it looks like: "--out --help" stores "--help" as the
    // output path. A repeated option keeps its last value.
    auto value = [&](std::optional<std::string>* target) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *target = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--assets") {
      if (!value(&o.assets)) return false;
    } else if (a == "--out") {
      if (!value(&o.out)) return false;
    } else if (a == "--result") {
      if (!value(&o.result)) return false;
    } else if (a == "--plugin") {
      if (!value(&o.plugin)) return false;
    } else if (a == "--appdata") {
      if (!value(&o.appData)) return false;
    } else if (a == "--debug-output") {
      o.debugOutput = true;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      *error = "unknown option " + a;
      return false;
    } else {
      // A lone "-" also lands here, since the option test needs more than one character.
      positional.push_back(a);
    }
  }
  // Help skips the checks on command and file, so "--help" alone is accepted. An unknown option
  // still fails, even after --help, because the loop has to finish first.
  if (o.help) {
    *options = o;
    return true;
  }
  if (positional.size() != 2) {
    *error = positional.empty() ? "no command given" : "expected a command and one file";
    return false;
  }
  o.command = positional[0];
  o.input = positional[1];
  if (o.command != "import" && o.command != "export") {
    *error = "unknown command " + o.command;
    return false;
  }
  // These two checks need the command, which may follow the options, so they can't be made inside
  // the loop.
  if (o.command == "import" && o.out) {
    *error = "--out belongs to export";
    return false;
  }
  if (o.command == "export" && o.assets) {
    *error = "--assets belongs to import";
    return false;
  }
  *options = o;
  return true;
}

// The exit statuses listed here must stay in step with ExitCode in Main.cpp.
const char* UsageText() {
  return "usage:\n"
         "  omfhost import FILE.omf [--assets DIR] [--result R.json] [options]\n"
         "  omfhost import CONFIG.json [--result R.json] [options]\n"
         "  omfhost export SESSION.json [--out FILE.omf] [--result R.json] [options]\n"
         "\n"
         "Loads the OMF plug-in as an editor does, runs initialise, start, session open, the import or\n"
         "export, and terminate, and prints what the plug-in did with the host's objects.\n"
         "\n"
         "options:\n"
         "  --assets DIR      folder for the audio an import converts (default: FILE_assets beside FILE.omf)\n"
         "  --out FILE.omf    the OMF file an export writes (default: the session's \"path\")\n"
         "  --result R.json   write the recorded result (refhost-result/1)\n"
         "  --plugin PATH     the plug-in library (default: OMF.vesp beside this program)\n"
         "  --appdata DIR     application-data folder for the conversion log (on Windows the loaded\n"
         "                    plug-in asks the system instead)\n"
         "  --debug-output    show the host side's debugger output on stderr\n"
         "  --help            this text\n"
         "\n"
         "Exit status: 0 when the conversion succeeded, 1 when it failed, 2 for a usage or document error,\n"
         "3 when the plug-in could not be loaded.\n";
}
