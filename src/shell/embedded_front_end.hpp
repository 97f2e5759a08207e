// The front end of frontend/app, packed at build time by tools/asset_pack.
#pragma once

#include "src/appconfig/front_end_assets.hpp"

const sorvel::appconfig::FrontEndAssets& sorvel_embedded_front_end();
