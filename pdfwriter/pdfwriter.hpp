// The PDF object writer's whole public surface.
#pragma once

#include "pdfwriter/font_tables.hpp"
#include "pdfwriter/layer_drawing.hpp"
#include "pdfwriter/pdf_document.hpp"
#include "pdfwriter/pdf_fonts.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "pdfwriter/pdf_objects.hpp"
