// Merge shim: the template document lives in template_document/. Remove this
// file once nothing includes it by its old path.
#pragma once
#include "template_document/template_document.h"
