// The program icon at 32 x 32 pixels as a PNG data URL, scaled down (alpha-
// weighted box filter) from config/icons/icon.rgba, the 256 x 256 icon that
// the host uses for its windows and the tray.
export const LOGO_32 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAABWUlEQVR42mNgQALWTd9igHg7EN8H4v9UxvehZscwoAOgIA8Q76aBpbgwyC4eZAfQ03K4I5CD/f8A4RgGaLwMlAO2M9AowRGdMBkG0HIwxuuA7q2//j9+++//lSd//0dN+060ob593/+fvvf3/7P3//7PPfCLPAd49Xz//+fvfzg49+Av0Q7YduHPf2SQMPMH6Q4A+QId5Cz8QdDy8CmoDgeBtLk/yIuCQzdQfUJMKKD7/taLv+SnAVDQkRIK2HxfsfIn+Q4gNRRI9T1RDiA2FMjxPVEOIDYUyPE90Q4gFArk+p5oBxAKBXJ9T5IDcIUCJb4nyQG4QoES35PsAGyhQInvSXYAtlCgxPdkOQBbKJDre7IcgCsUyPE92Q7AFgrk+J5sB4Dw/muIULj+7C9tWkT4sEvHt/8Td/76P33vL3DjhRIHDHijdMCb5QPbMRnwrtmg6JwOZPccAJXnNd0FeSE2AAAAAElFTkSuQmCC'
