// Marks what the plug-in library exports; everything else stays inside it.
#pragma once

#if defined(_WIN32)
#define OMF_PLUGIN_API __declspec(dllexport)
#else
#define OMF_PLUGIN_API __attribute__((visibility("default")))
#endif
