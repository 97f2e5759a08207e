// The PDF object writer's whole public surface.
#pragma once

#include "pdfwriter/fonts/font_tables.hpp"
#include "pdfwriter/layer_drawing.hpp"
#include "pdfwriter/pdf_document.hpp"
#include "pdfwriter/fonts/pdf_fonts.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "pdfwriter/objects/pdf_objects.hpp"
