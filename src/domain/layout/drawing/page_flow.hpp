// The composition stage's writer as the layout sees it while it sets text down the page: the
// canvas of the current page, its geometry, the running baseline and the page step. The
// composition stage implements it over its writer record; layouts that may run onto a new page
// take one.
#pragma once

#include "src/domain/layout/drawing/layout_canvas.hpp"
#include "src/domain/layout/page/running_heads.hpp"

namespace sorvel::domain {

class PageFlow {
 public:
  virtual ~PageFlow() = default;
  // Valid until the next start_new_page.
  virtual LayoutCanvas& canvas() = 0;
  virtual const FinishingPage& page() const = 0;
  virtual float baseline() const = 0;
  virtual void set_baseline(float y) = 0;
  // Height kept free above the bottom margin for the page's footnotes.
  virtual float footnote_reserve() const = 0;
  // The writer's factor on every line height.
  virtual float line_spacing() const = 0;
  // Finishes the current page, opens the next and puts the baseline at its top.
  virtual void start_new_page() = 0;
  // A line about to be set at the baseline: the writer records the index references of its
  // spans under the current page (a flow that keeps no index records nothing).
  virtual void record_line(const SpanLine& line, float baseline) {
    (void)line;
    (void)baseline;
  }
};

}  // namespace sorvel::domain
