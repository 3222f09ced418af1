// The program's own resources (templates, samples, dialog templates,
// soft-key bars), compiled in by rescomp from the sources in this folder.
#pragma once

// Makes them the program's module resources; call once before any lookup.
void RegisterZaforaResources();
