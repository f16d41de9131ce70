// The client-configuration code shared by every CAD-side component: folders,
// CAD types, text conversions, working copies, the user-settings and
// attribute-mapping files and the insert job.
#pragma once
#include "cad/clientcfg/ansi_text.h"
#include "cad/clientcfg/attribute_rows.h"
#include "cad/clientcfg/cad_folders.h"
#include "cad/clientcfg/cad_type.h"
#include "cad/clientcfg/custom_bom.h"
#include "cad/clientcfg/insert_job.h"
#include "cad/clientcfg/naming_form.h"
#include "cad/clientcfg/part_file_name.h"
#include "cad/clientcfg/user_settings.h"
#include "cad/clientcfg/working_copy.h"
#include "cad/clientcfg/xml_text.h"
