// KVXXMLOperation: finding the coefficients that tie a model's values to one
// parameter, from three variants of the model built at a base value of the
// parameter and one and two steps above it.
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modeler/featstore/KVXResource.h"
#include "modeler/featstore/KVXXMLOperation.h"

namespace {

using RS = KVXResourceString;

constexpr double kTolerance = 1e-6;  // absolute

bool isNumberText(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if ((*p < '0' || *p > '9') && *p != '-' && *p != '.') return false;
  return true;
}

// The name of the feature ([1424] element) that holds node, when there is one.
bool enclosingFeatureName(TiXmlNode* node, std::string& name) {
  const RS featureName(1424), nameName(1425);
  for (TiXmlNode* n = node; n != nullptr; n = n->Parent()) {
    if (n->ToElement() == nullptr || std::strcmp(n->Value(), featureName) != 0) continue;
    TiXmlElement* nameElement = n->FirstChildElement(nameName);
    if (nameElement == nullptr) return false;
    const TiXmlNode* text = nameElement->FirstChild();
    name = text == nullptr ? "" : text->Value();
    return true;
  }
  return false;
}

}  // namespace

bool KVXXMLOperation::NoParamToWithParamXML(KVXParamStep& step, std::vector<KVXXMLOperation*>& docs,
                                            char* badFeature, bool writeFirst) {
  // Exactly three variants make a coefficient; with any other number nothing
  // is compared, and that is not reported as done.
  if (docs.size() != 3) return false;
  for (KVXXMLOperation* doc : docs)
    if (doc == nullptr) return false;
  KVXXMLOperation& first = *docs[0];
  if (writeFirst) {
    first.WriteXML();
  } else if (TiXmlNode* parameters = first.m_parser.location("Parameters")) {
    // The first variant is already written: add the parameter to it.
    TiXmlNode* p = first.m_parser.insertNode(parameters, step.m_strName.c_str());
    first.m_parser.WriteDouble(p, RS(1402), step.m_dValue, true);
    first.m_parser.WriteDouble(p, RS(1403), step.m_dValue, true);
  }
  docs[1]->WriteXML();
  docs[2]->WriteXML();
  return Compare(step, first.m_parser.root(), docs[1]->m_parser.root(), docs[2]->m_parser.root(),
                 badFeature, first.m_parser.m_szFormat) != -1;
}

int KVXXMLOperation::Compare(KVXParamStep& step, TiXmlNode* a, TiXmlNode* b, TiXmlNode* c,
                             char* badFeature, char* format) {
  if (a == nullptr || b == nullptr || c == nullptr) return 0;
  if (a->ToText() == nullptr) {
    TiXmlNode* x = a->FirstChild();
    TiXmlNode* y = b->FirstChild();
    TiXmlNode* z = c->FirstChild();
    while (x != nullptr && y != nullptr && z != nullptr) {
      if (Compare(step, x, y, z, badFeature, format) == -1) return -1;
      x = x->NextSiblingElement();
      y = y->NextSiblingElement();
      z = z->NextSiblingElement();
    }
    return 1;
  }

  const char* ta = a->Value();
  const char* tb = b->Value();
  const char* tc = c->Value();
  if (std::strcmp(ta, tb) == 0 && std::strcmp(tb, tc) == 0) return 0;
  if (!isNumberText(ta)) return 0;

  double va = std::atof(ta), vb = std::atof(tb), vc = std::atof(tc);
  double d1 = vb - va, d2 = vc - vb;
  if (std::fabs(d1) < kTolerance && std::fabs(d2) < kTolerance) return 1;

  if (std::fabs(d1 - d2) < kTolerance) {
    double coefficient = step.m_nScaleMode == 1 ? d1 / step.m_dStep : d1 * 1000.0 / step.m_dStep;
    char text[260];
    std::snprintf(text, sizeof text, format != nullptr ? format : "%.11f", coefficient);
    if (TiXmlElement* holder = a->Parent() != nullptr ? a->Parent()->ToElement() : nullptr) {
      holder->SetAttribute(step.m_strName.c_str(), RS(1422).c_str());
      holder->SetAttribute((std::string(RS(1423).c_str()) + step.m_strName).c_str(), text);
    }
    return 1;
  }

  // Not linear: name the feature that holds the value.
  std::string name;
  if (badFeature != nullptr && enclosingFeatureName(a, name))
    std::snprintf(badFeature, 260, "%s", name.c_str());
  return -1;
}
