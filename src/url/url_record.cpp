#include "url/url_record.h"

namespace pellucora::url::detail {

void UrlRecord::clear() {
  scheme.clear();
  type = SchemeType::not_special;
  username.clear();
  password.clear();
  host.clear();
  has_host = false;
  port.reset();
  path.clear();
  has_opaque_path = false;
  query.clear();
  has_query = false;
  fragment.clear();
  has_fragment = false;
}

}  // namespace pellucora::url::detail
