#include "view/html_catalogue.h"

#include <gtest/gtest.h>

namespace meldix::view {
namespace {

TEST(HtmlCatalogueTest, Placeholder) {}

}  // namespace
}  // namespace meldix::view
