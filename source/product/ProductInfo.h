#pragma once

// The product's identity and the maker's addresses, written once. The editor's About
// panel, information box and web links read them from here.
namespace OVL::ProductInfo
{
inline constexpr const char* name = "KT-650";
inline constexpr const char* version = "3.0.0";
inline constexpr int build = 336;
inline constexpr const char* maker = "Orvalen";

inline constexpr const char* homePage = "https://orvalen.com";
// Customer account: where registered users download updates.
inline constexpr const char* accountPage = "https://orvalen.com/account";
// A product's manual is found here under "<name>_Manual.pdf".
inline constexpr const char* manualsBaseAddress = "https://orvalen.com/manuals/";
} // namespace OVL::ProductInfo
