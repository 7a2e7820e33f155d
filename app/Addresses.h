#pragma once

// The maker's addresses that the menus and the About window open.
namespace Addresses {
// "Follw us on Twitter": the maker's page on the social-media service.
inline constexpr const char* kSocialPage = "https://social.quillmere.example/@quillmere";
// "Visit Quillmere": the product's page on the maker's web site.
inline constexpr const char* kProductPage = "https://quillmere.example/slumbrix";
// The About window's links, shown between angle brackets; short enough for
// their 155-pixel labels.
inline constexpr const char* kHomePage = "https://quillmere.example/";
inline constexpr const char* kContactMail = "mailto:hi@quillmere.example";
}  // namespace Addresses
