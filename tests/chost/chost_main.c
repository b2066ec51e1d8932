/* A host written in C: loads the plug-in library as the editor does and drives one import or
 * export through the exported entry point, in the editor's order (initialise, start, session
 * open, the conversion, terminate). Writes the journal of every host call and checks after every
 * entry call that each reference the plug-in took was given back.
 *
 * Usage: chost PLUGIN export|import ANSWERS JOURNAL
 * Exit status: 0 when every count balanced (whatever the plug-in answered; the journal has its
 * results), 1 when a count did not, 2 for a usage or answer-file fault, 3 when the library or
 * its entry could not be loaded. */

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "chost.h"

typedef struct Library {
  void* handle;
  SessionInterfaceEntry entry;
} Library;

static int Load(const char* path, Library* library) {
#ifdef _WIN32
  HMODULE module = LoadLibraryA(path);
  library->handle = module;
  if (!module) return 0;
  FARPROC symbol = GetProcAddress(module, "SessionInterface");
  memcpy(&library->entry, &symbol, sizeof library->entry);
#else
  library->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library->handle) {
    fprintf(stderr, "chost: %s\n", dlerror());
    return 0;
  }
  void* symbol = dlsym(library->handle, "SessionInterface");
  memcpy(&library->entry, &symbol, sizeof library->entry);
#endif
  return library->entry != NULL;
}

static void Unload(Library* library) {
#ifdef _WIN32
  if (library->handle) FreeLibrary((HMODULE)library->handle);
#else
  if (library->handle) dlclose(library->handle);
#endif
  library->handle = NULL;
}

static int g_faults;

static int Call(const Library* library, uint32_t selector, HostObject* object, const HostObject* held) {
  NoteLine(Format("SessionInterface(%u)", (unsigned)selector));
  int result = library->entry(selector, object);
  NoteLine(Format("SessionInterface(%u) -> %d", (unsigned)selector, result));
  g_faults += AuditCounts(selector, held);
  return result;
}

int main(int argc, char** argv) {
  if (argc != 5 || (strcmp(argv[2], "export") != 0 && strcmp(argv[2], "import") != 0)) {
    fputs("usage: chost PLUGIN export|import ANSWERS JOURNAL\n", stderr);
    return 2;
  }
  int exporting = strcmp(argv[2], "export") == 0;
  FILE* answers = fopen(argv[3], "rb");
  if (!answers) Fatal("cannot read %s", argv[3]);
  FILE* journal = fopen(argv[4], "wb");
  if (!journal) Fatal("cannot write %s", argv[4]);
  OpenInput(answers);
  OpenJournal(journal);

  HostObject* registrar = MakeRegistrar();
  const char* filePath = NULL;
  HostObject* session = exporting ? MakeExportSession(&filePath) : MakeImportSession(&filePath);
  fclose(answers);

  Library library = {NULL, NULL};
  if (!Load(argv[1], &library)) {
    fprintf(stderr, "chost: cannot load the entry point of %s\n", argv[1]);
    return 3;
  }
  Call(&library, 0, registrar, NULL);
  Call(&library, 1, NULL, NULL);
  Call(&library, 3, MakeOpenRequest(filePath), NULL);
  if (exporting)
    Call(&library, 5, session, ExportMessageList(session));
  else
    Call(&library, 4, session, NULL);
  Call(&library, 2, NULL, NULL);
  /* Unloading destroys the plug-in's own object, which must give back nothing it does not hold. */
  Unload(&library);
  g_faults += AuditCounts(2, NULL);

  fclose(journal);
  FreeObjects();
  FreeTexts();
  if (g_faults) {
    fprintf(stderr, "chost: %d reference count fault(s)\n", g_faults);
    return 1;
  }
  return 0;
}
